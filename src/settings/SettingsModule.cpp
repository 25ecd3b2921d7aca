// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsModule.h"

#include "settings/PrefixSetting.h"

#include <cstring>
#include <string>

extern "C" __attribute__((visibility("default"))) std::size_t
pellor_remembered_prefix(char* buffer, std::size_t size) {
    try {
        const auto prefix = pellor::rememberedPrefix();
        if (!prefix) {
            return 0;
        }
        const std::string text = prefix->string();
        if (text.size() < size) {
            std::memcpy(buffer, text.c_str(), text.size() + 1);
        }
        return text.size() + 1;
    } catch (...) {
        return pellor::RememberedPrefixFailed;
    }
}
