#include "QuorbitEditor/App/SingleInstance.h"

#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Log.h"
#include "Platform/Ipc/IpcError.h"
#include "Platform/Ipc/RemoteObjectProxy.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

Platform::RemoteOperation openFilesOperation() {
    return {QString::fromLatin1(SingleInstance::kOpenFilesSelector),
            {Platform::ArgumentKind::Array},
            false,
            false};
}

} // namespace

SingleInstance::HandOver SingleInstance::handOverTo(const QStringList& paths) {
    Platform::Error error;
    const auto proxy = Platform::RemoteObjectProxy::connect(QString::fromLatin1(kBusName),
                                                            QString::fromLatin1(kProtocol), &error);
    if (!proxy)
        return HandOver::NoOwner;
    // Whoever owns the name gets the paths: only an editor of this bundle and this user may.
    if (!VistrelProcesses::isPeerSender(proxy->uniqueName(), VistrelProcesses::kEditor)) {
        Platform::log("The owner of %@ is no editor of this user; the files stay here",
                      QString::fromLatin1(kBusName));
        return HandOver::Stranger;
    }
    QVariantList list;
    for (const QString& path : paths)
        list.append(path);
    if (!proxy->call(QString::fromLatin1(kOpenFilesSelector), {QVariant(list)}, &error)) {
        Platform::log("Could not hand files to the running editor: %@", error.message);
        return proxy->isValid() ? HandOver::NoAnswer : HandOver::NoOwner;
    }
    return HandOver::Taken;
}

SingleInstance::Start SingleInstance::claimOrHandOver(const QStringList& paths,
                                                      std::chrono::milliseconds patience) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        Platform::Error error;
        if (claim(&error))
            return Start::Serve;
        if (error.code != Platform::IpcError::NameTaken) {
            Platform::log("The editor serves no hand-overs: %@", error.message);
            return Start::Alone;
        }
        switch (handOverTo(paths)) {
        case HandOver::Taken:
            return Start::HandedOver;
        case HandOver::Stranger:
            return Start::Alone;
        case HandOver::NoOwner:
            // The owner went between the two steps: the name is free to claim again.
            continue;
        case HandOver::NoAnswer:
            break;
        }
        if (waited.elapsed() >= patience.count()) {
            Platform::log("The running editor did not take the files in %@ s; this one runs",
                          QString::number(patience.count() / 1000));
            return Start::Alone;
        }
        QThread::msleep(100);
    }
}

bool SingleInstance::claim(Platform::Error* error) {
    if (m_server)
        return true;
    auto server = std::make_unique<Platform::RemoteObjectServer>(QString::fromLatin1(kProtocol));
    server->addOperation(
        openFilesOperation(),
        [this](const QVariantList& arguments, Platform::Error*) -> std::optional<QVariant> {
            QStringList paths;
            for (const QVariant& value : arguments.value(0).toList())
                if (value.typeId() == QMetaType::QString)
                    paths.append(value.toString());
            // Taken while the launch still goes on: opened once it is done.
            if (m_open)
                m_open(paths);
            else
                m_early.append(paths);
            return QVariant();
        });
    if (!server->registerName(QString::fromLatin1(kBusName), error))
        return false;
    m_server = std::move(server);
    return true;
}

bool SingleInstance::serve(std::function<void(const QStringList& paths)> open) {
    Platform::Error error;
    if (!claim(&error)) {
        Platform::log("The editor serves no hand-overs: %@", error.message);
        return false;
    }
    m_open = std::move(open);
    const QList<QStringList> early = std::exchange(m_early, {});
    for (const QStringList& paths : early)
        if (m_open)
            m_open(paths);
    return true;
}
