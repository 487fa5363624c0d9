#include "Libraries/TextRecognition/tests/FakeOcrBackend.h"

#include <QThread>

using namespace OcrKit;

namespace {

class FakeBackend final : public RecognitionBackend {
public:
    explicit FakeBackend(std::shared_ptr<FakeOcrScript> script) : m_script(std::move(script)) {}

    HRESULT start(QString* error) override {
        std::lock_guard lock(m_script->mutex);
        ++m_script->starts;
        if (FAILED(m_script->startResult))
            *error = QStringLiteral("The fake engine was told not to start.");
        return m_script->startResult;
    }
    HRESULT stop(QString* error) override {
        std::lock_guard lock(m_script->mutex);
        ++m_script->stops;
        if (FAILED(m_script->stopResult))
            *error = QStringLiteral("The fake engine was told not to stop.");
        return m_script->stopResult;
    }
    QString languageCode(const QString& name, QString* error) override {
        static const QMap<QString, QString> codes{
            {QStringLiteral("English"), QStringLiteral("eng")},
            {QStringLiteral("German"), QStringLiteral("deu")},
            {QStringLiteral("French"), QStringLiteral("fra")}};
        const QString code = codes.value(name);
        if (code.isEmpty() || m_script->missingLanguages.contains(name)) {
            *error =
                QStringLiteral("No recognition data for %1: install the package tesseract-ocr-%2.")
                    .arg(name, code);
            return {};
        }
        return code;
    }
    HRESULT recognise(const QImage& image, const RecognitionSettings& settings,
                      const ProgressCallback& progress, RecognisedPage* page,
                      QString* error) override {
        if (m_script->running.fetch_add(1) > 0)
            m_script->overlapped = true;
        QThread::msleep(2);
        {
            std::lock_guard lock(m_script->mutex);
            ++m_script->recognitions;
            m_script->languagesSeen = settings.languages;
            m_script->lastImageSize = image.size();
        }
        HRESULT result = m_script->recogniseResult;
        for (const auto& [percentage, stage] : m_script->progress) {
            if (!progress(percentage, stage)) {
                result = E_ABORT;
                break;
            }
        }
        if (SUCCEEDED(result) && m_script->blocksAsPieces && settings.onLeadingPieces)
            for (const RecognisedBlock& block : m_script->page.blocks)
                settings.onLeadingPieces(RecognisedPage{{block}});
        if (SUCCEEDED(result))
            *page = m_script->page;
        else
            *error = QStringLiteral("The fake engine was told not to recognise.");
        m_script->running.fetch_sub(1);
        return result;
    }
    CallVerdict verdict(const char* call) override {
        const QString name = QString::fromLatin1(call);
        std::lock_guard lock(m_script->mutex);
        const int count = ++m_script->calls[name];
        for (const FakeOcrScript::Fault& fault : m_script->faults) {
            if (fault.call != name || count <= fault.succeedingCalls)
                continue;
            return {fault.result, fault.nullResult, FakeOcrScript::failureText(name)};
        }
        return {};
    }

private:
    std::shared_ptr<FakeOcrScript> m_script;
};

} // namespace

FakeBackendScope::FakeBackendScope(std::shared_ptr<FakeOcrScript> script) {
    m_previous = setBackendFactory([script] { return std::make_unique<FakeBackend>(script); });
}

FakeBackendScope::~FakeBackendScope() {
    setBackendFactory(m_previous);
}
