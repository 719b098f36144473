// Frame timing and key polling: waits measured on the time-of-day clock and
// the Escape poll that cuts scenes short.
#pragma once

#include <cstdint>

struct TimeStamp {
    uint16_t Hour, Minute, Second, Hundredths;
};

extern TimeStamp StartTime;   // the reading of the last MarkTime
extern TimeStamp NowTime;     // the reading of the last ElapsedSeconds
extern float StartSeconds;
extern float NowSeconds;

void MarkTime();
float ElapsedSeconds();
void WaitHundredths(uint16_t count);
bool EscapePressed();
