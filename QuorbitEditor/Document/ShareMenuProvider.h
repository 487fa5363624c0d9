#pragma once

#include <QString>

#include <memory>

// Rebuilds the menus that depend on what is selected (the Share menu of output profiles) for
// one file, several selected items or none. The tray and the library tell it when their
// selection changes; the sharing manager installs the real one. Main thread.
class ShareMenuProvider {
public:
    virtual ~ShareMenuProvider() = default;
    virtual void configureForDocumentURL(const QString& path) = 0;
    virtual void configureForMultiSelection() = 0;
    virtual void configureForEmptySelection() = 0;

    // The installed provider; the stand-in until one is installed. Installing none puts the
    // stand-in back.
    static ShareMenuProvider& shared();
    static void setShared(std::shared_ptr<ShareMenuProvider> provider);
};

// Stand-in until the sharing manager builds the Share menu of output profiles: there is no
// menu to rebuild, so every call does nothing.
class ShareMenuProviderStandIn : public ShareMenuProvider {
public:
    void configureForDocumentURL(const QString&) override {}
    void configureForMultiSelection() override {}
    void configureForEmptySelection() override {}
};
