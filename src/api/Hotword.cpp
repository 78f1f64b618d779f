#include "Hotword.h"

std::optional<Hotword> Hotword::fromJson(const QJsonValue& value, QString* problem)
{
    Hotword word;
    JsonFields fields(value, typeName());
    fields.required(QStringLiteral("text"), word.text);
    fields.required(QStringLiteral("weight"), word.weight);
    return fields.result(word, problem);
}
