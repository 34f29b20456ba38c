#pragma once
// The commands that read and update a record file.
void UpdateCommand();         // u
void ExtractCommand();        // x
void CountTargetCommand();    // c
void StatisticsCommand();     // s
void TargetNumbersCommand();  // t
