#include "QuorbitEditor/Document/ShareMenuProvider.h"

namespace {

std::shared_ptr<ShareMenuProvider>& installed() {
    static std::shared_ptr<ShareMenuProvider> provider = std::make_shared<NoShareMenuProvider>();
    return provider;
}

} // namespace

ShareMenuProvider& ShareMenuProvider::shared() {
    return *installed();
}

void ShareMenuProvider::setShared(std::shared_ptr<ShareMenuProvider> provider) {
    installed() = provider ? std::move(provider) : std::make_shared<NoShareMenuProvider>();
}
