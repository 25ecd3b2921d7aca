// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The POSIX locale calls the shared case fold makes (newlocale, towlower_l,
// towupper_l), which the Windows C library lacks, on Win32's own case
// mapping in the invariant locale: the same on every machine, as the fold
// must be. Included ahead of CaseFold.cpp by the Windows build only.
#include <cwctype>
#include <windows.h>

struct PellorFixedLocale {
    int unused;
};
using locale_t = const PellorFixedLocale*;
#ifndef LC_CTYPE_MASK
#define LC_CTYPE_MASK 1
#endif

inline locale_t newlocale(int, const char*, locale_t) {
    static const PellorFixedLocale fixed{0};
    return &fixed;
}

inline wint_t pellorMapCase(wint_t c, DWORD how) {
    const wchar_t in = static_cast<wchar_t>(c);
    wchar_t out = in;
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, how, &in, 1, &out, 1, nullptr, nullptr, 0) != 1) {
        return c;
    }
    return static_cast<wint_t>(out);
}

inline wint_t towlower_l(wint_t c, locale_t) {
    return pellorMapCase(c, LCMAP_LOWERCASE);
}

inline wint_t towupper_l(wint_t c, locale_t) {
    return pellorMapCase(c, LCMAP_UPPERCASE);
}
