/* The least a host must do before its first reply: open the user's NSS
 * database as the host does (its own context, the database as a read-only
 * slot, its certificates listed), read one frame and answer it. */
#include <cert.h>
#include <nss.h>
#include <pk11pub.h>
#include <secmod.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Returns 0 once size bytes have arrived and -1 on an error or early end. A pipe may deliver a
   frame in pieces, hence the loop; a size of 0 succeeds without reading. */
static int readExactly(void* buffer, size_t size) {
    char* p = buffer;
    while (size > 0) {
        ssize_t n = read(0, p, size);
        if (n <= 0) return -1;
        p += n;
        size -= (size_t)n;
    }
    return 0;
}

int main(void) {
    /* These flags keep the context from opening a certificate or module database of its own; the
       user's database is added as a slot below. */
    NSSInitContext* nss = NSS_InitContext("", "", "", "", NULL,
                                          NSS_INIT_READONLY | NSS_INIT_NOCERTDB | NSS_INIT_NOMODDB |
                                              NSS_INIT_FORCEOPEN | NSS_INIT_NOROOTINIT | NSS_INIT_OPTIMIZESPACE);
    if (nss == NULL) return 1;
    const char* home = getenv("HOME");
    char params[4096];
    snprintf(params, sizeof params, "configdir='sql:%s/.pki/nssdb' tokenDescription='floor' flags=readOnly",
             home ? home : "");
    PK11SlotInfo* slot = SECMOD_OpenUserDB(params);
    if (slot == NULL) return 1;
    /* Listed for the time it takes; the reply does not depend on it, and a null list is accepted. */
    CERTCertList* certs = PK11_ListCertsInSlot(slot);

    unsigned char length[4];
    if (readExactly(length, 4) != 0) return 1;
    uint32_t n = (uint32_t)length[0] | (uint32_t)length[1] << 8 | (uint32_t)length[2] << 16 | (uint32_t)length[3] << 24;
    /* malloc(0) may return NULL, which the next line would take for a failure, so an empty request
       still asks for one byte. */
    char* request = malloc(n ? n : 1);
    if (request == NULL || readExactly(request, n) != 0) return 1;
    static const char reply[] = "{\"success\":true,\"version\":\"1.3.5\"}";
    /* Leaves out the terminating zero: 34 bytes, so the frame starts with 22 00 00 00. */
    const uint32_t size = sizeof reply - 1;
    const unsigned char frame[4] = {(unsigned char)size, (unsigned char)(size >> 8), (unsigned char)(size >> 16),
                                   (unsigned char)(size >> 24)};
    if (write(1, frame, 4) != 4 || write(1, reply, size) != (ssize_t)size) return 1;
    free(request);

    /* The reply is already out, so a caller timing up to it does not count this. The certificates
       refer to the slot and the slot to the context, hence the order. */
    if (certs) CERT_DestroyCertList(certs);
    SECMOD_CloseUserDB(slot);
    PK11_FreeSlot(slot);
    NSS_ShutdownContext(nss);
    return 0;
}
