// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Cli.h"
#include "core/GameLocation.h"
#include "platform/PathText.h"
#include "ui/text/EngineTexts.h"

#include <ostream>
#include <system_error>

namespace pellor::cli {

namespace {

bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (a.lexically_normal() == b.lexically_normal()) {
        return true;
    }
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

} // namespace

// One line a prefix: "*" for the one in use (else nothing), the launcher,
// the prefix folder, the game folder or "(game not found)", the Wine binary
// the launcher records (else nothing), where the game folder was found
// ("registry", the launcher's name, "default folder"; else nothing);
// tab-separated.
int prefixesCommand(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) {
        return usageError(ctx, "prefixes");
    }
    if (!HostHasWinePrefixes) {
        return fail(ctx, NoPrefixesHere);
    }
    for (const FoundPrefix& p : ctx.found) {
        ctx.out << (sameFolder(p.prefix, ctx.prefix) ? "*" : "") << '\t' << printable(p.launcher)
                << '\t' << printable(host::textOf(p.prefix)) << '\t'
                << (p.gameFolder.empty() ? std::string("(game not found)")
                                         : printable(host::textOf(p.gameFolder)))
                << '\t' << printable(host::textOf(p.wineBinary)) << '\t'
                << (p.gameFolder.empty() ? std::string()
                                         : printable(gameSourceText(gameSourceOf(p), p.launcher)))
                << '\n';
    }
    return 0;
}

} // namespace pellor::cli
