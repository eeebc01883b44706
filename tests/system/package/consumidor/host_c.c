/* A point-of-sale host written in C: it links the installed module, found
 * with CMake or with pkg-config, and calls its C entry.
 *
 *   host_c TAMANHO HEADER PROMPT
 *
 * First the calls the entry refuses before showing anything (no buffer, a
 * size of 0), then one keypad with a buffer of TAMANHO bytes; prints
 * "recusas=R1,R2" and "resultado=N valor=[TEXT]". */

#include "Pkg_Vmk00461.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
    char *valor;
    long tamanho;
    int semBuffer, tamanhoZero, resultado;
    char um[1] = {'x'};

    if (argc != 4) {
        fprintf(stderr, "usage: host_c SIZE HEADER PROMPT\n");
        return 2;
    }
    tamanho = strtol(argv[1], NULL, 10);
    if (tamanho < 1 || tamanho > 4096) {
        fprintf(stderr, "host_c: SIZE from 1 to 4096\n");
        return 2;
    }
    semBuffer = TecladoNumericoC(NULL, 10, argv[2], argv[3], NULL, 10, 0, 0, 0, NULL, 0);
    tamanhoZero = TecladoNumericoC(um, 0, argv[2], argv[3], NULL, 10, 0, 0, 0, NULL, 0);
    printf("recusas=%d,%d intacto=%d\n", semBuffer, tamanhoZero, um[0] == 'x');
    fflush(stdout);

    /* A guard byte past the buffer shows any write beyond it. */
    valor = malloc((size_t)tamanho + 1);
    if (!valor)
        return 2;
    memset(valor, '#', (size_t)tamanho + 1);
    resultado = TecladoNumericoC(valor, (size_t)tamanho, argv[2], argv[3], NULL, 10, 0, 0, 0, NULL,
                                 0);
    printf("resultado=%d valor=[%s] guarda=%d\n", resultado, valor, valor[tamanho] == '#');
    free(valor);
    return 0;
}
