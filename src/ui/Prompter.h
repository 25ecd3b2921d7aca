// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace pellor {

enum class PromptIcon { None, Warning, Question, Error, Information };
// YesNoDefaultNo: Enter answers No, for a question whose Yes cannot be undone.
enum class PromptButtons { Ok, YesNo, YesNoDefaultNo };
enum class PromptAnswer { Ok, Yes, No };

// Every message box, the input box and the beep go through this, so that
// tests can script the answers. A box without a title of its own carries the
// program's title.
class Prompter {
public:
    static constexpr const char* ProgramTitle = "Pellor";

    virtual ~Prompter() = default;

    PromptAnswer message(const QString& text, const QString& title, PromptIcon icon,
                         PromptButtons buttons) {
        return showMessage(text, title.isEmpty() ? QString(ProgramTitle) : title, icon, buttons);
    }
    // Cancel gives the empty text.
    QString input(const QString& prompt, const QString& title, const QString& defaultText = {}) {
        return showInput(prompt, title.isEmpty() ? QString(ProgramTitle) : title, defaultText);
    }
    virtual void beep() = 0;

protected:
    virtual PromptAnswer showMessage(const QString& text, const QString& title, PromptIcon icon,
                                     PromptButtons buttons) = 0;
    virtual QString showInput(const QString& prompt, const QString& title,
                              const QString& defaultText) = 0;
};

// QMessageBox and QInputDialog, parented to the active window.
class WidgetPrompter : public Prompter {
public:
    void beep() override;

protected:
    PromptAnswer showMessage(const QString& text, const QString& title, PromptIcon icon,
                             PromptButtons buttons) override;
    QString showInput(const QString& prompt, const QString& title,
                      const QString& defaultText) override;
};

} // namespace pellor
