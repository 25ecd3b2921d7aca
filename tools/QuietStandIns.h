// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The prompter and shell the developer tools run the windows with: every
// question is answered No (its text goes to standard error under the tool's
// name), and nothing is opened.
#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "core/GameLocation.h"
#include "platform/PathMapper.h"
#include "platform/Shell.h"
#include "ui/Prompter.h"

#include <QString>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace pellor::tools {

class QuietPrompter : public Prompter {
public:
    explicit QuietPrompter(const char* program) : m_program(program) {}
    void beep() override {}

protected:
    PromptAnswer showMessage(const QString& text, const QString&, PromptIcon,
                             PromptButtons) override {
        std::fprintf(stderr, "%s: a message box came up: %s\n", m_program, qPrintable(text));
        return PromptAnswer::No;
    }
    QString showInput(const QString&, const QString&, const QString&) override { return {}; }

private:
    const char* m_program;
};

class NoShell : public Shell {
public:
    Status openWithShell(std::string_view) override { return Status::success(); }
};

// The main window's services on the prefix named by WINEPREFIX, with these
// stand-ins; closing the window ends nothing. That prefix is the only one
// discovered, and no choice is remembered: the player's own prefixes and
// settings stay out of a tool's run.
inline AppServices quietServices(Prompter& prompter, Shell& shell) {
    AppServices services;
    services.prefix = PathMapper::defaultPrefix();
    services.prompter = &prompter;
    services.shell = &shell;
    services.endProcess = [] {
    };
    services.discoverPrefixes = [prefix = services.prefix] {
        return std::vector<FoundPrefix>{{"Wine", prefix, gameFolderIn(prefix), {}}};
    };
    services.rememberedPrefix = [] {
        return std::optional<std::filesystem::path>();
    };
    services.rememberPrefix = [](const std::filesystem::path&) {
    };
    services.rememberedGameDirectory = [](const std::filesystem::path&) {
        return std::optional<std::string>();
    };
    services.rememberGameDirectory = [](const std::filesystem::path&, const std::string&) {
    };
    return services;
}

} // namespace pellor::tools
