#pragma once

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// The second process of a link test, killed when the test ends.
class PeerProcess {
public:
    explicit PeerProcess(const QStringList& arguments) {
        m_process.setProgram(QStringLiteral(VISTREL_IPC_TEST_PEER));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~PeerProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The first line the peer prints: "ready" once it serves, posts or observes.
    QByteArray firstLine(int timeoutMs = 10000) { return nextLine(timeoutMs); }
    QByteArray nextLine(int timeoutMs = 10000) {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(timeoutMs))
                return {};
        }
        return m_process.readLine().trimmed();
    }
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};
