// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsModule.h"

#include "settings/PrefixSetting.h"

#include <string>

extern "C" __attribute__((visibility("default"))) const char* pellor_remembered_prefix() {
    static std::string text;
    try {
        const auto prefix = pellor::rememberedPrefix();
        text = prefix ? prefix->string() : std::string();
        return text.c_str();
    } catch (...) {
        return nullptr;
    }
}
