#include "publish/PublishTarget.h"

#include <QTest>

class tst_PublishTarget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void parse_refused_data();
    void parse_refused();
};

void tst_PublishTarget::parse_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("where");  // folder, or bucket|prefix
    QTest::addColumn<QString>("remote"); // remotePath("ep/a.mp3")
    const int sftp = int(PublishTarget::Kind::Sftp);
    const int s3 = int(PublishTarget::Kind::S3);
    const int ftps = int(PublishTarget::Kind::Ftps);
    QTest::newRow("sftp absolute")
        << u"sftp://ann@example.org/srv/www/pod/"_qs << sftp << u"ann"_qs << u"example.org"_qs << 0
        << u"/srv/www/pod/"_qs << u"/srv/www/pod/ep/a.mp3"_qs;
    QTest::newRow("sftp port, no slash")
        << u"sftp://ann@127.0.0.1:2222/srv/pod"_qs << sftp << u"ann"_qs << u"127.0.0.1"_qs << 2222
        << u"/srv/pod/"_qs << u"/srv/pod/ep/a.mp3"_qs;
    QTest::newRow("sftp home") << u"sftp://ann@example.org/~/public_html/"_qs << sftp << u"ann"_qs
                               << u"example.org"_qs << 0 << u"public_html/"_qs
                               << u"public_html/ep/a.mp3"_qs;
    QTest::newRow("sftp home itself") << u"sftp://ann@example.org/~/"_qs << sftp << u"ann"_qs
                                      << u"example.org"_qs << 0 << QString() << u"ep/a.mp3"_qs;
    QTest::newRow("sftp encoded space") << u"sftp://ann@h/my%20pod/"_qs << sftp << u"ann"_qs
                                        << u"h"_qs << 0 << u"/my pod/"_qs << u"/my pod/ep/a.mp3"_qs;
    QTest::newRow("s3 prefix") << u"s3://Pod-Bucket/shows/night/"_qs << s3 << QString() << QString()
                               << 0 << u"Pod-Bucket|shows/night/"_qs << u"shows/night/ep/a.mp3"_qs;
    QTest::newRow("s3 bucket root")
        << u"s3://pod"_qs << s3 << QString() << QString() << 0 << u"pod|"_qs << u"ep/a.mp3"_qs;
    QTest::newRow("ftps") << u"ftps://ann@ftp.example.org:2121/htdocs/"_qs << ftps << u"ann"_qs
                          << u"ftp.example.org"_qs << 2121 << u"/htdocs/"_qs
                          << u"/htdocs/ep/a.mp3"_qs;
}

void tst_PublishTarget::parse() {
    QFETCH(QString, address);
    QFETCH(int, kind);
    QFETCH(QString, user);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, where);
    QFETCH(QString, remote);
    QString error;
    const PublishTarget target = PublishTarget::parse(address, &error);
    QVERIFY2(target.isValid(), qPrintable(error));
    QCOMPARE(int(target.kind), kind);
    QCOMPARE(target.user, user);
    QCOMPARE(target.host, host);
    QCOMPARE(target.port, port);
    if (target.kind == PublishTarget::Kind::S3)
        QCOMPARE(target.bucket + u'|' + target.prefix, where);
    else
        QCOMPARE(target.folder, where);
    QCOMPARE(target.remotePath(u"ep/a.mp3"_qs), remote);
    // What is shown reads back as the same target.
    const PublishTarget again = PublishTarget::parse(target.text(), &error);
    QVERIFY2(again.isValid(), qPrintable(error));
    QCOMPARE(again.remotePath(u"x"_qs), target.remotePath(u"x"_qs));
}

void tst_PublishTarget::parse_refused_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << u"  "_qs << u"the target is empty"_qs;
    QTest::newRow("http") << u"http://example.org/pod/"_qs << u"must start with sftp://"_qs;
    QTest::newRow("no user") << u"sftp://example.org/pod/"_qs << u"no user named"_qs;
    QTest::newRow("no folder") << u"sftp://ann@example.org"_qs << u"no folder named"_qs;
    QTest::newRow("root folder") << u"ftps://ann@example.org/"_qs << u"no folder named"_qs;
    QTest::newRow("password") << u"ftps://ann:secret@example.org/pod/"_qs
                              << u"a password does not belong in the target"_qs;
    QTest::newRow("dot dot") << u"sftp://ann@h/srv/../etc/"_qs << u"'.' or '..'"_qs;
    QTest::newRow("double slash") << u"sftp://ann@h//srv/"_qs << u"empty name"_qs;
    QTest::newRow("query") << u"s3://pod/x/?acl"_qs << u"no '?' or '#'"_qs;
    QTest::newRow("s3 with port") << u"s3://pod:9000/x/"_qs << u"--endpoint"_qs;
    QTest::newRow("s3 without bucket") << u"s3:///x/"_qs << u"no bucket named"_qs;
}

void tst_PublishTarget::parse_refused() {
    QFETCH(QString, address);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!PublishTarget::parse(address, &error).isValid());
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(!error.contains(u":secret"), "the password must not be repeated");
}

QTEST_GUILESS_MAIN(tst_PublishTarget)
#include "tst_publishtarget.moc"
