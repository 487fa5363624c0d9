#pragma once

#include "Libraries/TextRecognition/OcrKitBackend.h"

#include <QMap>
#include <QPair>
#include <QSize>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>

// A scripted recognition backend: it answers the page it is given, reports the progress it
// is given, and fails any named kit call, from a given call on.
struct FakeOcrScript {
    struct Fault {
        QString call;
        int succeedingCalls = 0; // calls that still succeed before the failures begin
        OcrKit::HRESULT result = OcrKit::E_FAIL;
        bool nullResult = false;
    };

    OcrKit::RecognisedPage page;
    QVector<QPair<int, int>> progress; // percentage, stage
    OcrKit::HRESULT startResult = OcrKit::S_OK;
    OcrKit::HRESULT stopResult = OcrKit::S_OK;
    OcrKit::HRESULT recogniseResult = OcrKit::S_OK;
    QStringList missingLanguages; // names such as "German"
    QVector<Fault> faults;
    // Hands each block over on its own as it would a piece read, before the page is done.
    bool blocksAsPieces = false;

    // What happened.
    std::mutex mutex;
    QMap<QString, int> calls;
    int starts = 0;
    int stops = 0;
    int recognitions = 0;
    QStringList languagesSeen;
    QSize lastImageSize;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};

    void fail(const QString& call, int succeedingCalls = 0) {
        faults.append({call, succeedingCalls, OcrKit::E_FAIL, false});
    }
    void handOutNothing(const QString& call) { faults.append({call, 0, OcrKit::S_OK, true}); }
    int callCount(const QString& call) {
        std::lock_guard lock(mutex);
        return calls.value(call);
    }

    static QString failureText(const QString& call) {
        return QStringLiteral("Fake failure of ") + call;
    }
};

// Installs a factory making fake backends over the script while it lives.
class FakeBackendScope {
public:
    explicit FakeBackendScope(std::shared_ptr<FakeOcrScript> script);
    ~FakeBackendScope();
    FakeBackendScope(const FakeBackendScope&) = delete;
    FakeBackendScope& operator=(const FakeBackendScope&) = delete;

private:
    OcrKit::BackendFactory m_previous;
};
