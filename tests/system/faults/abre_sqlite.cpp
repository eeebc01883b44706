// Opens a SQLite database read-only as the module does and prints why it
// cannot: for the tests that run it as another user.

#include "platform/db/TADOConnection.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: abre_sqlite DATABASE\n");
        return 2;
    }
    zel::TADOConnection c;
    c.ConnectionString = QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(QString::fromUtf8(argv[1]));
    try {
        c.Open();
    } catch (const zel::Exception& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
    return 0;
}
