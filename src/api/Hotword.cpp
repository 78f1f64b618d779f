/*
 * Decodes one hot word through JsonFields; the first failed read makes result() return none.
 */
#include "Hotword.h"

std::optional<Hotword> Hotword::fromJson(const JsonNode& node, QString* problem)
{
    Hotword word;
    JsonFields fields(node, typeName());
    fields.required(QStringLiteral("text"), word.text);
    fields.required(QStringLiteral("weight"), word.weight);
    return fields.result(word, problem);
}
