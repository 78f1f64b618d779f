/*
 * Sends the hot-word requests through the shared APIClient, with the caller's completion wrapped
 * by errors().judging together with a function that turns the response into a Result. Adding and
 * deleting share sendForVerdict() and judge by booleanVerdict(); the list takes the response's own
 * toResult().
 */
#include "HotwordService.h"

#include "api/APIClient.h"
#include "api/HotwordRequests.h"
#include "api/ServiceErrors.h"

namespace {

const ServiceErrors& errors()
{
    // Built on the first call and kept; C++ guards the initialisation of a local static when
    // several threads arrive at once.
    static const ServiceErrors instance = ServiceErrors::standard(QStringLiteral("HotwordService"));
    return instance;
}

template <typename R>
void sendForVerdict(const R& request, HotwordService::Verdict completion)
{
    APIClient::shared()->send(request, errors().judging<bool>(std::move(completion), [](const APIResponse<bool>& response) {
        return Result<bool>(booleanVerdict(response));
    }));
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
                              errors().judging<QList<Hotword>>(std::move(completion),
                                                               [](const auto& response) { return response.toResult(); }));
}
