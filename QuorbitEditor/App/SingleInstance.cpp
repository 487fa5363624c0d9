#include "QuorbitEditor/App/SingleInstance.h"

#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Log.h"
#include "Platform/Ipc/RemoteObjectProxy.h"

namespace {

Platform::RemoteOperation openFilesOperation() {
    return {QString::fromLatin1(SingleInstance::kOpenFilesSelector),
            {Platform::ArgumentKind::Array},
            false,
            false};
}

} // namespace

bool SingleInstance::handOver(const QStringList& paths) {
    Platform::Error error;
    const auto proxy = Platform::RemoteObjectProxy::connect(QString::fromLatin1(kBusName),
                                                            QString::fromLatin1(kProtocol), &error);
    if (!proxy)
        return false;
    // Whoever owns the name gets the paths: only an editor of this bundle and this user may.
    if (!VistrelProcesses::isPeerSender(proxy->uniqueName(), VistrelProcesses::kEditor)) {
        Platform::log("The owner of %@ is no editor of this user; the files stay here",
                      QString::fromLatin1(kBusName));
        return false;
    }
    QVariantList list;
    for (const QString& path : paths)
        list.append(path);
    if (!proxy->call(QString::fromLatin1(kOpenFilesSelector), {QVariant(list)}, &error)) {
        Platform::log("Could not hand files to the running editor: %@", error.message);
        return false;
    }
    return true;
}

bool SingleInstance::serve(std::function<void(const QStringList& paths)> open) {
    m_server = std::make_unique<Platform::RemoteObjectServer>(QString::fromLatin1(kProtocol));
    m_server->addOperation(
        openFilesOperation(),
        [open](const QVariantList& arguments, Platform::Error*) -> std::optional<QVariant> {
            QStringList paths;
            for (const QVariant& value : arguments.value(0).toList())
                if (value.typeId() == QMetaType::QString)
                    paths.append(value.toString());
            if (open)
                open(paths);
            return QVariant();
        });
    Platform::Error error;
    if (!m_server->registerName(QString::fromLatin1(kBusName), &error)) {
        Platform::log("The editor serves no hand-overs: %@", error.message);
        m_server.reset();
        return false;
    }
    return true;
}
