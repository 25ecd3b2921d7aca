// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/PrefixSetting.h"

#include <QSettings>
#include <QString>

namespace pellor {
namespace {

constexpr const char* PrefixKey = "wine/prefix";

QSettings settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pellor"),
                     QStringLiteral("Pellor"));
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

} // namespace pellor
