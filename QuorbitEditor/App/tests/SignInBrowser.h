#pragma once

// The desktop a browser sign-in needs in the program tests: the built editor as the handler of
// its redirect scheme, and a browser of the test's own that follows the cloud's authorize page.

#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SignInBrowser {

// The editor's desktop entry, with the built program, in the test's own data folder; the
// desktop's default for the sign-in scheme.
inline void registerTheEditorForItsScheme() {
    const auto folder = [](const char* variable, const char* fallback) {
        const QString set = qEnvironmentVariable(variable);
        return set.isEmpty() ? QDir::homePath() + QLatin1String(fallback) : set;
    };
    const QString applications =
        folder("XDG_DATA_HOME", "/.local/share") + QStringLiteral("/applications");
    QDir().mkpath(applications);
    QByteArray entry = TestSupport::readFile(
        QCoreApplication::applicationDirPath() +
        QStringLiteral("/../share/applications/com.Korvane.Vistrel2019.desktop"));
    entry.replace("Exec=Vistrel2019 %U",
                  "Exec=" + QFileInfo(EditorProcess::path()).canonicalFilePath().toUtf8() + " %U");
    TestSupport::writeFile(applications + QStringLiteral("/com.Korvane.Vistrel2019.desktop"),
                           entry);
    const QString config = folder("XDG_CONFIG_HOME", "/.config");
    QDir().mkpath(config);
    TestSupport::writeFile(
        config + QStringLiteral("/mimeapps.list"),
        "[Default Applications]\n"
        "x-scheme-handler/com.korvane.vistrel2019=com.Korvane.Vistrel2019.desktop\n");
}

// A browser that follows the sign-in page to its redirect and hands that to the desktop;
// with a `gate`, only once that file exists (the person is slow to sign in).
inline QString writeBrowser(const TestSupport::TemporaryFolder& tools, const QString& visited,
                            const QString& gate = {}) {
    const QString browser = tools.file(QStringLiteral("browser"));
    TestSupport::writeFile(browser, QStringLiteral(R"(#!/usr/bin/env python3
import os, subprocess, sys, time, urllib.error, urllib.request
gate = "%2"
with open("%1", "a") as log:
    log.write(sys.argv[1] + "\n")
if not sys.argv[1].startswith("http://127.0.0.1") or "/oauth2/authorize" not in sys.argv[1]:
    sys.exit(0)
for _ in range(1200):
    if not gate or os.path.exists(gate):
        break
    time.sleep(0.05)
class Stay(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None
location = None
try:
    urllib.request.build_opener(Stay).open(sys.argv[1], timeout=20)
except urllib.error.HTTPError as error:
    location = error.headers.get("Location")
with open("%1", "a") as log:
    if location:
        log.write(location + "\n")
        log.flush()
        subprocess.Popen(["gio", "open", location], stdout=log, stderr=log)
)")
                                        .arg(visited, gate)
                                        .toUtf8());
    QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return browser;
}

} // namespace SignInBrowser
