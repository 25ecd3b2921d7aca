// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/EngineReport.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace pellor {
namespace {

// Each form a failure takes reads as one line: the parts it has, a reason
// after ": " even when that reason is empty, none without one.
TEST(EngineReportTest, FailuresReadAsTheirText) {
    struct Case {
        EngineFailure failure;
        std::string text;
    };
    const Case cases[] = {
        {{"Cannot copy", "odf\\a.odf", "Permission denied: C:\\Game\\odf\\a.odf"},
         "Cannot copy odf\\a.odf: Permission denied: C:\\Game\\odf\\a.odf"},
        {{"Backup kept", "", "it still holds x.odf"}, "Backup kept: it still holds x.odf"},
        {{"Cannot find", "C:\\Mods\\M\\Backup", std::nullopt}, "Cannot find C:\\Mods\\M\\Backup"},
        {{"Cannot read the install record, nothing installed", "", ""},
         "Cannot read the install record, nothing installed: "},
        {{"", "", "Not listed: \"a*b\" in C:\\Mods\\M\\odf"},
         "Not listed: \"a*b\" in C:\\Mods\\M\\odf"},
        {{"There were some files/folders that couldn't be removed.", "", std::nullopt},
         "There were some files/folders that couldn't be removed."},
    };
    EngineReport report;
    std::vector<std::string> texts;
    for (const Case& c : cases) {
        EXPECT_EQ(c.failure.text(), c.text);
        report.failures.push_back(c.failure);
        texts.push_back(c.text);
    }
    EXPECT_EQ(report.failureTexts(), texts);
}

} // namespace
} // namespace pellor
