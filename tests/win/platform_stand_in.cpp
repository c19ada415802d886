/*
 * A live StandInPlatform sets the one shared answer that RunningUnderWine gives; otherwise
 * ntdll.dll is searched once for wine_get_version and the result kept.
 */
#include "platform_stand_in.h"

#include <windows.h>

#include "win32/platform_quirks.h"

namespace {

enum class Answer { System, Wine, Windows };
Answer g_answer = Answer::System;

}  // namespace

namespace gwtest {

StandInPlatform::StandInPlatform(bool wine) { g_answer = wine ? Answer::Wine : Answer::Windows; }
StandInPlatform::~StandInPlatform() { g_answer = Answer::System; }

}  // namespace gwtest

bool gw::RunningUnderWine() {
    if (g_answer != Answer::System) return g_answer == Answer::Wine;
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version");
    }();
    return wine;
}
