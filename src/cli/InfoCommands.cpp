#include "cli/Cli.h"

namespace pellor::cli {

int cmdGameDir(Context& ctx, const std::vector<std::string>&) {
    return fail(ctx, "not yet");
}
int cmdList(Context& ctx, const std::vector<std::string>&) {
    return fail(ctx, "not yet");
}
int cmdInfo(Context& ctx, const std::vector<std::string>&) {
    return fail(ctx, "not yet");
}
int cmdOdf(Context& ctx, const std::vector<std::string>&) {
    return fail(ctx, "not yet");
}

} // namespace pellor::cli
