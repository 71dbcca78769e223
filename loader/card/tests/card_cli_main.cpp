// `sndload devices` and `sndload write` as a program of their own, for the
// benchmark where the loader program does not carry them.
#include <cstdio>

#include "loader/card/card_cli.h"
#include "platform/interrupt_cleanup.h"

int main(int argc, char** argv) {
    // As the loader program does: a signal outside a card's copy ends it.
    platform::InstallInterruptCleanup();
    const int status = loader::card::RunCardCli(argc, argv);
    if (status != -1) return status;
    std::fprintf(stderr, "usage: %s devices|write ...\n", argv[0]);
    return 2;
}
