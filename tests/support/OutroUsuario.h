#pragma once
// Runs a program of the build as another user. The build tree may lie under
// a folder only its owner may enter (root's own home is 0700), where the
// other user could neither start the program nor load its libraries: the
// program and the project's libraries it loads are copied into a folder of
// their own under /tmp that every user may enter, and run from there with
// those libraries first on the loader's path.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zel::teste {

class ProgramaParaOutroUsuario {
public:
    // Throws std::runtime_error saying what could not be copied.
    explicit ProgramaParaOutroUsuario(const std::string& programa) {
        char modelo[] = "/tmp/zel-outro-usuario-XXXXXX";
        if (!::mkdtemp(modelo))
            throw std::runtime_error("cannot make a folder under /tmp for a copy of " + programa);
        pasta_ = modelo;
        ::chmod(pasta_.c_str(), 0755);
        programa_ = pasta_ + "/" + programa.substr(programa.rfind('/') + 1);
        copia(programa, programa_, 0755);
        for (const std::string& biblioteca : bibliotecasDoProjeto(programa))
            copia(biblioteca, pasta_ + "/" + biblioteca.substr(biblioteca.rfind('/') + 1), 0644);
    }
    ~ProgramaParaOutroUsuario() { (void)std::system(("rm -rf '" + pasta_ + "'").c_str()); }
    ProgramaParaOutroUsuario(const ProgramaParaOutroUsuario&) = delete;
    ProgramaParaOutroUsuario& operator=(const ProgramaParaOutroUsuario&) = delete;

    // The command's first words: the copy run as `usuario`; its arguments
    // follow.
    std::vector<std::string> Comando(const std::string& usuario = "nobody") const {
        return {"/usr/sbin/runuser", "-u", usuario, "--", "/usr/bin/env",
                "LD_LIBRARY_PATH=" + pasta_, programa_};
    }

    // The same as one line for a shell (no argument holds a quote).
    std::string Linha(const std::string& usuario = "nobody") const {
        std::string linha;
        for (const std::string& parte : Comando(usuario))
            linha += (linha.empty() ? "'" : " '") + parte + "'";
        return linha;
    }

private:
    static void copia(const std::string& de, const std::string& para, mode_t modo) {
        std::ifstream origem(de, std::ios::binary);
        std::ofstream destino(para, std::ios::binary | std::ios::trunc);
        if (!origem || !(destino << origem.rdbuf()) || !destino.flush())
            throw std::runtime_error("cannot copy " + de + " to " + para);
        destino.close();
        ::chmod(para.c_str(), modo);
    }

    // What the loader finds for the program outside the system's folders:
    // the project's own libraries, wherever the build put them.
    static std::vector<std::string> bibliotecasDoProjeto(const std::string& programa) {
        FILE* p = ::popen(("/usr/bin/ldd '" + programa + "' 2>&1").c_str(), "r");
        if (!p)
            throw std::runtime_error("cannot run ldd on " + programa);
        std::string saida;
        char buf[512];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
            saida.append(buf, n);
        if (::pclose(p) != 0)
            throw std::runtime_error("ldd cannot read " + programa + ": " + saida);
        std::vector<std::string> achadas;
        for (std::size_t i = 0; (i = saida.find(" => /", i)) != std::string::npos;) {
            i += 4;
            const std::string caminho = saida.substr(i, saida.find(' ', i) - i);
            const bool doSistema = caminho.rfind("/usr/", 0) == 0 || caminho.rfind("/lib", 0) == 0;
            if (!doSistema)
                achadas.push_back(caminho);
        }
        if (saida.find("not found") != std::string::npos)
            throw std::runtime_error("the loader finds no library for " + programa + ": " + saida);
        return achadas;
    }

    std::string pasta_;
    std::string programa_;
};

} // namespace zel::teste
