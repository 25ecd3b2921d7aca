// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text/OdfTexts.h"

namespace pellor {

// Builds one "key = value" line for each field, with values[i] belonging to odfFields()[i], so
// both must keep the same order.
OdfFieldTexts odfFieldTexts(const OdfFieldValues& values) {
    OdfFieldTexts texts;
    for (std::size_t i = 0; i < OdfFieldCount; ++i) {
        const std::string key(odfFields()[i].key);
        texts[i] =
            values[i] ? key + " = " + *values[i] : key + " = (File does not contain '" + key + "')";
    }
    return texts;
}

} // namespace pellor
