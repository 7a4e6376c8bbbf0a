#pragma once
// Plays the user's browser for the sign-in tests: when the sign-in asks the desktop to open its
// connect page, it reads the redirect address and state from it and makes the scripted requests to
// the loopback listener, one after another (or side by side), keeping every answer. Everything runs
// on the test's thread, inside the sign-in's own event loop.
#include "KestKit/Desktop/DesktopServices.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <functional>

class ScriptedBrowser final : public QObject, public WorkspaceOpener {
public:
    struct Step {
        std::function<QByteArray(const QString& state)> request;  // empty bytes: connect and say nothing
        bool waitForAnswer = true;     // the next step starts once the listener closed this one
        int dripMs = 0;                // send one byte at a time, this far apart
        std::function<void()> action;  // instead of a request: run this
    };
    static Step get(const QByteArray& target) {
        return {[target](const QString& state) {
                    QByteArray t = target;
                    t.replace("STATE", state.toLatin1());
                    return "GET " + t + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                },
                true,
                0,
                {}};
    }
    static Step doing(std::function<void()> action) { return {{}, true, 0, std::move(action)}; }

    bool open(const QUrl& url) override {
        opened << url;
        const QUrlQuery query(url);
        // Only a sign-in's connect page starts the script; other pages are just recorded.
        if (!query.hasQueryItem("redirect_uri")) return true;
        port = quint16(QUrl(query.queryItemValue("redirect_uri")).port());
        state = query.queryItemValue("state", QUrl::FullyDecoded);
        challenge = query.queryItemValue("code_challenge", QUrl::FullyDecoded);
        next_ = 0;
        answers.clear();
        closed.clear();
        runNext();
        return true;
    }

    QList<Step> steps;
    QList<QUrl> opened;
    QList<QByteArray> answers;  // per request step, what the listener sent back
    QList<bool> closed;         // per request step, whether the listener closed the connection
    quint16 port = 0;
    QString state;
    QString challenge;

private:
    void runNext() {
        if (next_ >= steps.size()) return;
        const Step step = steps.at(next_++);
        if (step.action) {
            step.action();
            runNext();
            return;
        }
        const qsizetype index = answers.size();
        answers.append(QByteArray());
        closed.append(false);
        auto* socket = new QTcpSocket(this);
        const QByteArray bytes = step.request(state);
        connect(socket, &QTcpSocket::connected, socket, [socket, bytes, step] {
            if (step.dripMs <= 0) {
                socket->write(bytes);
                return;
            }
            auto* timer = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, socket, [socket, bytes, sent] {
                if (*sent < bytes.size()) socket->write(bytes.mid((*sent)++, 1));
            });
            timer->start(step.dripMs);
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] { answers[index] += socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, index, step] {
            answers[index] += socket->readAll();
            closed[index] = true;
            socket->deleteLater();
            if (step.waitForAnswer) runNext();
        });
        socket->connectToHost(QHostAddress::LocalHost, port);
        if (!step.waitForAnswer) runNext();
    }
    qsizetype next_ = 0;
};
