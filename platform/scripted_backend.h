#pragma once
// The scripted console of in-process tests: a stream back end over memory.
#include "platform/stream_backend.h"

// The scripted back end in use, or null when another back end is active.
StreamBackend* ActiveScriptedBackend();
