// What the AI client and the model registry read from servers: catalogue documents, sync records and
// failed replies over arbitrary bytes. A document that decodes must encode and decode to itself.
#include "KestKit/AI/KestAIClient.h"
#include "KestKit/AI/KestAIModelCatalog.h"

#include <QByteArray>
#include <QJsonDocument>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto document = KestAIModelCatalogDocument::fromJsonBytes(bytes)) {
        if (!(KestAIModelCatalogDocument::fromJson(document->toJson()) == document)) std::abort();
        (void)document->model(QStringLiteral("x"));
        for (const auto& model : document->models)
            (void)model.ramFit(16);
    }
    const QJsonDocument json = QJsonDocument::fromJson(bytes);
    if (json.isObject()) {
        (void)KestAIModelSyncMeta::fromJson(json.object());
        const QJsonObject object = json.object();
        (void)KestAIClient::extractBillingBalance(nullptr, &object);
    }
    for (const int status : {402, 500})
        (void)KestAIClient::parseHTTPError(status, bytes).localizedDescription(KestLanguage::en);
    return 0;
}
