// The AI family's network session: loopback never through a proxy, redirects only where asked for,
// bodies cut at their cap, and the head of a stream before its bytes.
#include "KestKit/AI/KestAIHTTPSession.h"
#include "support/LoopbackHttpStub.h"

#include <gtest/gtest.h>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

using Reply = LoopbackHttpStub::Reply;

TEST(KestAIHTTPSessionTest, LoopbackSkipsTheProxyAndRedirectsAreFollowedOnlyWhenAsked) {
    LoopbackHttpStub target;
    LoopbackHttpStub redirecting;
    target.serve({200, "OK", "text/plain", "hello", {}});
    redirecting.serve({302, "Found", "text/plain", "moved", {{"Location", target.url("/there").toEncoded()}}});
    QNetworkAccessManager network;
    KestAIHTTPSession session(&network);

    // A proxy that does not exist: a request to loopback that went through it would fail.
    LoopbackHttpStub deadProxy;
    deadProxy.refuse();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", deadProxy.port()));
    KestAIHTTPSession::Request request;
    request.url = target.url("/here");
    const auto direct = session.send(request, 1024);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    EXPECT_EQ(direct.status, 200);
    EXPECT_EQ(direct.body, "hello");
    for (const char* name : {"localhost", "::1", "[::1]", "127.0.0.1"})
        EXPECT_TRUE(KestAIHTTPSession::isLoopbackHost(name)) << name;
    for (const char* name : {"127.0.0.1.example.com", "10.0.0.1", "localhost.localdomain", ""})
        EXPECT_FALSE(KestAIHTTPSession::isLoopbackHost(name)) << name;

    request.url = redirecting.url("/start");
    const auto stayed = session.send(request, 1024);
    EXPECT_EQ(stayed.status, 302);
    EXPECT_EQ(target.requests().size(), 1);
    request.followRedirects = true;
    const auto followed = session.send(request, 1024);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(target.requests().last().path(), "/there");

    // Past its cap a body is cut off and marked, never handed over in part.
    request = {};
    request.url = target.url("/big");
    target.serve({200, "OK", "text/plain", QByteArray(5000, 'x'), {{"ETag", "\"e\""}}});
    const auto cut = session.send(request, 4096);
    EXPECT_TRUE(cut.tooLarge);
    EXPECT_TRUE(cut.body.isEmpty());
    EXPECT_EQ(cut.header("etag"), "\"e\"");
}
