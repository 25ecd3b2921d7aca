// SPDX-License-Identifier: GPL-3.0-or-later
// The registry as the 32-bit game reads it: values written with the
// system's own reg.exe in the 32-bit view, REG_SZ alone read.
#include "WindowsSupport.h"
#include "platform/Registry.h"
#include "platform/win32/Win32Files.h"

#include <gtest/gtest.h>
#include <random>

namespace pellor {
namespace {

class RegistryWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        m_key = L"Software\\Pellor Tests\\" + std::to_wstring(std::random_device{}());
    }
    void TearDown() override {
        for (const wchar_t* view : {L"/reg:32", L"/reg:64"}) {
            (void)test::runProgram({L"reg.exe", L"delete", L"HKLM\\" + m_key, L"/f", view});
        }
    }

    void add(const std::wstring& name, const std::wstring& type, const std::wstring& data,
             const wchar_t* view = L"/reg:32") {
        ASSERT_EQ(test::runProgram({L"reg.exe", L"add", L"HKLM\\" + m_key, L"/v", name, L"/t", type,
                                    L"/d", data, L"/f", view}),
                  0)
            << win32::toUtf8(name);
    }

    std::string read(std::string_view value) const {
        return readRegistryString({}, RegistryRoot::LocalMachine, win32::toUtf8(m_key), value,
                                  "(default)");
    }

    std::wstring m_key;
};

TEST_F(RegistryWin32, ReadsStringValuesOfThe32BitView) {
    add(L"INSTALLPATH", L"REG_SZ", L"C:\\Program Files\\Activision\\Star Trek Armada II");
    add(L"Größe", L"REG_SZ", L"C:\\Spiele\\Ärmada");
    add(L"Empty", L"REG_SZ", L"");
    add(L"Expand", L"REG_EXPAND_SZ", L"%SystemRoot%\\armada");
    add(L"Number", L"REG_DWORD", L"5");
    add(L"Binary", L"REG_BINARY", L"41424300");

    struct Case {
        std::string value;
        std::string expected;
    };
    const Case cases[] = {
        {"INSTALLPATH", "C:\\Program Files\\Activision\\Star Trek Armada II"},
        {"installpath", "C:\\Program Files\\Activision\\Star Trek Armada II"},
        {"Größe", "C:\\Spiele\\Ärmada"},
        {"Empty", ""},
        {"Expand", "(default)"},
        {"Number", "(default)"},
        {"Binary", "(default)"},
        {"Missing", "(default)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.value), c.expected) << c.value;
    }
    // The key's name, too, without regard to letter case.
    std::string upper = win32::toUtf8(m_key);
    for (char& ch : upper) {
        ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    }
    EXPECT_EQ(readRegistryString({}, RegistryRoot::LocalMachine, upper, "INSTALLPATH", "-"),
              "C:\\Program Files\\Activision\\Star Trek Armada II");
}

TEST_F(RegistryWin32, AValueOnlyInThe64BitViewIsNotTheGames) {
    add(L"INSTALLPATH", L"REG_SZ", L"C:\\Games\\Armada II 64", L"/reg:64");
    EXPECT_EQ(read("INSTALLPATH"), "(default)");
    add(L"INSTALLPATH", L"REG_SZ", L"C:\\Games\\Armada II");
    EXPECT_EQ(read("INSTALLPATH"), "C:\\Games\\Armada II");
}

TEST_F(RegistryWin32, AMissingKeyGivesTheDefault) {
    EXPECT_EQ(read("INSTALLPATH"), "(default)");
    EXPECT_EQ(readRegistryString({}, RegistryRoot::LocalMachine, "", "", "-"), "-");
}

} // namespace
} // namespace pellor
