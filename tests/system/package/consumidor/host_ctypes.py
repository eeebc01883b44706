"""A host in Python: loads the module with ctypes and calls its C entry.

    python3 host_ctypes.py MODULE SIZE HEADER PROMPT

Texts go in and come back as Windows-1252 bytes. Prints
"resultado=N valor=[TEXT]".
"""
import ctypes
import sys


def main():
    modulo, tamanho, cabecalho, titulo = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    lib = ctypes.CDLL(modulo)
    entrada = lib.TecladoNumericoC
    entrada.restype = ctypes.c_int
    entrada.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_char_p,
                        ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                        ctypes.c_char_p, ctypes.c_int]
    valor = ctypes.create_string_buffer(tamanho)
    resultado = entrada(valor, tamanho, cabecalho.encode("cp1252"), titulo.encode("cp1252"),
                        None, 10, 0, 0, 0, None, 0)
    print("resultado=%d valor=[%s]" % (resultado, valor.value.decode("cp1252")), flush=True)


if __name__ == "__main__":
    main()
