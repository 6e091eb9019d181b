/*
 * Runs one GET through the wait panel and hands its result to the caller's callback as a single
 * Outcome.
 */
#include "ServerGet.h"

#include "HttpClient.h"
#include "WaitPanel.h"

#include <memory>

namespace ServerGet {

void start(WaitPanel &panel, const QString &text, Request request, QObject *context,
           std::function<void(const Outcome &outcome)> then)
{
    // Shared with the work, which may outlive the caller.
    const auto outcome = std::make_shared<Outcome>();
    panel.start(
        text,
        [outcome, request = std::move(request)] {
            outcome->ok =
                HttpClient::sendGetRequest(request.address, outcome->reply, request.allowEmpty,
                                           request.user, request.password);
        },
        context,
        [outcome, then = std::move(then)](bool finished) {
            // Only the panel knows whether the user cancelled, so this flag comes from its answer
            // and not from the request.
            outcome->finished = finished;
            then(*outcome);
        });
}

} // namespace ServerGet
