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

    // The installed provider; one that rebuilds nothing until a Share menu installs itself.
    // Installing none puts that one back.
    static ShareMenuProvider& shared();
    static void setShared(std::shared_ptr<ShareMenuProvider> provider);
};

// Where no Share menu exists (before the editor's menus are made, in tests of the tray and the
// library), there is no menu to rebuild: every call does nothing.
class NoShareMenuProvider : public ShareMenuProvider {
public:
    void configureForDocumentURL(const QString&) override {}
    void configureForMultiSelection() override {}
    void configureForEmptySelection() override {}
};
