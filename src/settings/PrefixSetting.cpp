// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/PrefixSetting.h"

#include <QSettings>
#include <QString>

#include <algorithm>
#include <system_error>
#include <vector>

namespace pellor {
namespace {

constexpr const char* PrefixKey = "wine/prefix";
// An array of prefix and directory pairs: a prefix's path has the "/" that
// QSettings reads as a group's end, so it is a value, not a key.
constexpr const char* GamesArray = "games";
constexpr const char* GamePrefixKey = "prefix";
constexpr const char* GameDirectoryKey = "directory";

QSettings settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pellor"),
                     QStringLiteral("Pellor"));
}

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.lexically_normal().string());
}

// One prefix named two ways ("~/.wine/" and the folder the link leads to)
// keeps one game.
bool samePrefix(const QString& stored, const std::filesystem::path& prefix) {
    const std::filesystem::path path(stored.toStdString());
    std::error_code error;
    return pathText(path) == pathText(prefix) || std::filesystem::equivalent(path, prefix, error);
}

struct GameChoice {
    QString prefix;
    QString directory;
};

std::vector<GameChoice> gameChoices(QSettings& s) {
    std::vector<GameChoice> choices;
    const int size = s.beginReadArray(QLatin1String(GamesArray));
    for (int i = 0; i < size; ++i) {
        s.setArrayIndex(i);
        choices.push_back({s.value(QLatin1String(GamePrefixKey)).toString(),
                           s.value(QLatin1String(GameDirectoryKey)).toString()});
    }
    s.endArray();
    return choices;
}

} // namespace

std::optional<std::filesystem::path> rememberedPrefix() {
    const QString value = settings().value(QLatin1String(PrefixKey)).toString();
    if (value.isEmpty() || !value.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    return std::filesystem::path(value.toStdString());
}

void rememberPrefix(const std::filesystem::path& prefix) {
    QSettings s = settings();
    s.setValue(QLatin1String(PrefixKey), QString::fromStdString(prefix.string()));
    s.sync();
}

std::optional<std::string> rememberedGameDirectory(const std::filesystem::path& prefix) {
    QSettings s = settings();
    for (const GameChoice& choice : gameChoices(s)) {
        if (samePrefix(choice.prefix, prefix)) {
            if (choice.directory.isEmpty()) {
                return std::nullopt;
            }
            return choice.directory.toStdString();
        }
    }
    return std::nullopt;
}

void rememberGameDirectory(const std::filesystem::path& prefix, const std::string& directory) {
    QSettings s = settings();
    std::vector<GameChoice> choices = gameChoices(s);
    const auto same = std::find_if(choices.begin(), choices.end(), [&](const GameChoice& c) {
        return samePrefix(c.prefix, prefix);
    });
    const QString text = QString::fromStdString(directory);
    if (same != choices.end()) {
        same->directory = text;
    } else {
        choices.push_back({pathText(prefix), text});
    }
    s.beginWriteArray(QLatin1String(GamesArray), static_cast<int>(choices.size()));
    for (std::size_t i = 0; i < choices.size(); ++i) {
        s.setArrayIndex(static_cast<int>(i));
        s.setValue(QLatin1String(GamePrefixKey), choices[i].prefix);
        s.setValue(QLatin1String(GameDirectoryKey), choices[i].directory);
    }
    s.endArray();
    s.sync();
}

} // namespace pellor
