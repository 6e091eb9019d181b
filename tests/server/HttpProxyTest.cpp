// Requests through a real HTTP proxy (tinyproxy on loopback, started here and stopped by its
// process id), chosen the way the desktop reports it, with credentials from the proxy address
// or from the keyring. Runs inside a private keyring session.
#include "DiesWithTest.h"
#include "HttpClient.h"
#include "HttpUpload.h"
#include "QStringPrinter.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gmock/gmock.h>

#include <cstdlib>

using testing::HasSubstr;

namespace {

// tinyproxy in the foreground on a free loopback port; with a user it asks for that login.
class Tinyproxy
{
public:
    Tinyproxy(const QString &user, const QString &password)
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        mPort = probe.serverPort();
        probe.close();

        const QString folder =
            TestEnvironment::makeFolder(QStringLiteral("tinyproxy-%1").arg(mPort));
        QString config = QStringLiteral("Port %1\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\n"
                                        "MaxClients 20\nLogLevel Info\nLogFile \"%2/log\"\n")
                             .arg(mPort)
                             .arg(folder);
        if (!user.isEmpty())
            config += QStringLiteral("BasicAuth %1 %2\n").arg(user, password);
        const QString path =
            TestEnvironment::writeFile(folder + "/tinyproxy.conf", config.toUtf8());

        // Its output goes to its folder: output it shared with the test would stay open after a
        // crash of the test, and CTest would wait for it.
        mProcess.setProcessChannelMode(QProcess::MergedChannels);
        mProcess.setStandardOutputFile(folder + "/output.log");
        dieWithTest(mProcess);
        mProcess.start(QStringLiteral("tinyproxy"), {"-d", "-c", path});
        if (!mProcess.waitForStarted())
            throw std::runtime_error("tinyproxy does not start (is tinyproxy-bin installed?)");
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, mPort);
            if (socket.waitForConnected(100))
                return;
            QThread::msleep(50);
        }
        throw std::runtime_error("tinyproxy does not listen");
    }

    ~Tinyproxy()
    {
        mProcess.terminate(); // SIGTERM to its process id
        if (!mProcess.waitForFinished(3000))
            mProcess.kill();
    }

    quint16 port() const { return mPort; }

private:
    quint16 mPort = 0;
    QProcess mProcess;
};

class HttpProxyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mServer.server().Get("/digits", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("12345", "text/plain");
        });
        mServer.server().Post("/upload", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("stored", "text/plain");
        });
        mServer.start();
        unsetenv("no_proxy");
    }

    void TearDown() override
    {
        unsetenv("http_proxy");
        unsetenv("no_proxy");
    }

    // Whether the last request reached the server through tinyproxy.
    bool cameThroughProxy()
    {
        const auto headers = mServer.seen().back().headers;
        const auto via = headers.find("Via");
        return via != headers.end() && via->second.find("tinyproxy") != std::string::npos;
    }

    static void storeInKeyring(const QString &host, const QString &user, const QString &password)
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"),
                   {"store", "--label=Proxy", "server", host, "user", user, "protocol", "http"});
        tool.write(password.toUtf8());
        tool.closeWriteChannel();
        ASSERT_TRUE(tool.waitForFinished(10000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    TestHttpServer mServer;
};

TEST_F(HttpProxyTest, TheDesktopsProxyCarriesGetsDownloadsAndUploads)
{
    Tinyproxy proxy({}, {});
    setenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()).toUtf8(), 1);

    QString response;
    EXPECT_TRUE(HttpClient::sendGetRequest(mServer.url("/digits"), response, false));
    EXPECT_EQ(response, QStringLiteral("12345"));
    EXPECT_TRUE(cameThroughProxy());

    const QString file = TestEnvironment::writeFile(TestEnvironment::root() + "/d.bin", "bytes");
    EXPECT_TRUE(HttpClient::downloadFile(mServer.url("/digits"), response, file));
    EXPECT_TRUE(cameThroughProxy());

    HttpUpload upload;
    upload.initWithURL(mServer.url("/upload"), "1", file, 1);
    EXPECT_EQ(upload.uploadFileInternal(), QStringLiteral("stored"));
    EXPECT_TRUE(cameThroughProxy());

    // An address the desktop exempts goes directly.
    setenv("no_proxy", "127.0.0.1", 1);
    EXPECT_TRUE(HttpClient::sendGetRequest(mServer.url("/digits"), response, false));
    EXPECT_FALSE(cameThroughProxy());
}

TEST_F(HttpProxyTest, ProxyCredentialsComeFromTheAddressOrTheKeyring)
{
    Tinyproxy proxy(QStringLiteral("bob"), QStringLiteral("s3cret"));
    const QString plain = QStringLiteral("http://127.0.0.1:%1").arg(proxy.port());
    QString response;

    setenv("http_proxy", plain.toUtf8(), 1);
    EXPECT_FALSE(HttpClient::sendGetRequest(mServer.url("/digits"), response, false));
    EXPECT_EQ(response, QStringLiteral("Error: Server request failed.")) << "407 without a login";

    setenv("http_proxy",
           QStringLiteral("http://bob:s3cret@127.0.0.1:%1").arg(proxy.port()).toUtf8(), 1);
    EXPECT_TRUE(HttpClient::sendGetRequest(mServer.url("/digits"), response, false)) << response;

    QString account, password;
    EXPECT_FALSE(HttpClient::GetPasswordKeychain(QStringLiteral("127.0.0.1"), account, password));
    storeInKeyring(QStringLiteral("127.0.0.1"), QStringLiteral("bob"), QStringLiteral("s3cret"));
    ASSERT_TRUE(HttpClient::GetPasswordKeychain(QStringLiteral("127.0.0.1"), account, password));
    EXPECT_EQ(account, QStringLiteral("bob"));
    EXPECT_EQ(password, QStringLiteral("s3cret"));

    setenv("http_proxy", plain.toUtf8(), 1);
    EXPECT_TRUE(HttpClient::sendGetRequest(mServer.url("/digits"), response, false)) << response;
    EXPECT_EQ(response, QStringLiteral("12345"));
}

} // namespace
