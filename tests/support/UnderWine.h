#pragma once

// For the plain C++ contract tests that also run, cross-compiled, under Wine.
#ifdef _WIN32
#include <windows.h>
#endif

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Wine's ntdll exports its version; Windows' own does not.
inline bool under_wine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}
