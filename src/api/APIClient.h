#pragma once

#include "api/APIRequest.h"
#include "api/APIResponse.h"
#include "api/NetworkSession.h"

#include <chrono>
#include <functional>
#include <memory>

// Sends every call of the maker's API: adds the login token, writes the body, logs the request
// and the reply without credentials, and decodes the reply into the envelope. A reply whose
// envelope says failure (a non-zero code) is still a reply, whatever its HTTP status; one whose
// status is outside 2xx is a failure whatever its body: an envelope with code 0 then becomes
// APIError::failureStatus, and the services never look at the status. The status is logged and
// handed on, in Envelope::httpStatus or under HTTPStatusCodeKey in the error. Nothing is retried.
//
// While config.json is malformed (AppConfig::currentProblem()) nothing is sent: every call fails
// with that error.
//
// send() may be called from any thread. Its completion runs exactly once: on the network thread
// (NetworkSession) for every request that was started, or synchronously before send() returns
// when nothing could be sent (then send() returns null).
class APIClient {
public:
    struct Options {
        // The longest wait for data before the call fails with URLError::TimedOut.
        std::chrono::milliseconds timeout = std::chrono::seconds(60);
    };

    // userInfo key of a failed reply's HTTP status (an int).
    static constexpr const char* HTTPStatusCodeKey = "HTTPStatusCode";

    // The client the services use.
    static std::shared_ptr<APIClient> shared();
    // Replaces shared(); tests only. Returns the previous client.
    static std::shared_ptr<APIClient> replaceSharedForTesting(std::shared_ptr<APIClient> client);

    APIClient();
    explicit APIClient(Options options);

    using EnvelopeCompletion = std::function<void(Result<Envelope>)>;
    std::shared_ptr<NetworkTask> send(const APIRequest& request, EnvelopeCompletion completion) const;

    // A typed request value R (with R::Payload and R::build()) completes with APIResponse<R::Payload>.
    template <typename R>
    std::shared_ptr<NetworkTask> send(const R& request,
                                      std::function<void(Result<APIResponse<typename R::Payload>>)> completion) const
    {
        using Response = APIResponse<typename R::Payload>;
        return send(request.build(), [completion = std::move(completion)](Result<Envelope> result) {
            if (result.ok())
                completion(Response(std::move(result).value()));
            else
                completion(result.error());
        });
    }

private:
    Options m_options;
};
