#pragma once
// The scripted console of in-process tests: the stream back end over memory, installed as the
// active back end, with the keys given up front and the transcript kept for reading back.
#include <string>
#include <string_view>

// Keys are the bytes of `keys`, mapped as the stream back end maps input.
void StartScriptedConsole(std::string_view keys);
// More typed-ahead keys for the scripted console.
void ScriptedTypeAhead(std::string_view keys);
// The transcript written so far, by the stream back end's rules.
std::string ScriptedTranscript();
// The text of one screen row (80 characters).
std::string ScreenRowText(int row);
