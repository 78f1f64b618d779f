#include "HotwordService.h"

#include "api/APIClient.h"
#include "api/HotwordRequests.h"
#include "api/ServiceErrors.h"

namespace {

const ServiceErrors& errors()
{
    static const ServiceErrors instance = ServiceErrors::standard(QStringLiteral("HotwordService"));
    return instance;
}

template <typename R>
void sendForVerdict(const R& request, HotwordService::Verdict completion)
{
    APIClient::shared()->send(request, [completion = std::move(completion)](Result<APIResponse<bool>> result) {
        if (!result.ok())
            completion(errors().clientFailure(result.error()));
        else if (result.value().code != 0)
            completion(errors().server(result.value()));
        else
            completion(booleanVerdict(result.value()));
    });
}

} // namespace

void HotwordService::addHotword(const QString& text, qint64 weight, Verdict completion) const
{
    sendForVerdict(AddHotwordAPIRequest{.hotword = {.text = text, .weight = weight}}, std::move(completion));
}

void HotwordService::deleteHotword(const QString& text, qint64 weight, Verdict completion) const
{
    sendForVerdict(DeleteHotwordAPIRequest{.hotword = {.text = text, .weight = weight}}, std::move(completion));
}

void HotwordService::getHotwordList(std::function<void(Result<QList<Hotword>>)> completion) const
{
    APIClient::shared()->send(HotwordListAPIRequest{},
                              [completion = std::move(completion)](Result<APIResponse<QList<Hotword>>> result) {
                                  if (!result.ok())
                                      return completion(errors().clientFailure(result.error()));
                                  if (result.value().code != 0)
                                      return completion(errors().server(result.value()));
                                  completion(result.value().toResult());
                              });
}
