/* Built as C: the records header's layout assertions run at compile time;
 * at run time the union members are checked to alias the kind byte. */
#include <stdio.h>
#include <string.h>

#include "zorvrecords.h"

int main(void)
{
    SerialAction a;
    memset(&a, 0, sizeof a);
    a.kind = ZORV_ITEM_DELAY;
    a.delay.value = 500;
    if (a.raw[0] != 3 || a.raw[1] != 0xF4 || a.raw[2] != 0x01) {
        fprintf(stderr, "delay item bytes are %02x %02x %02x\n", a.raw[0], a.raw[1], a.raw[2]);
        return 1;
    }
    if (a.self.kind != 3 || a.syn.kind != 3) {
        fprintf(stderr, "kind byte is not shared by the union members\n");
        return 1;
    }
    if (ZORV_PORTOUT_MAKE(ZORV_PORTOP_SET, 0) != ZORV_PORTOUT_ALL_OFF) {
        fprintf(stderr, "PortOut word for all outputs off\n");
        return 1;
    }
    puts("records layout ok");
    return 0;
}
