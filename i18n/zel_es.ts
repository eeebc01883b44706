<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="pt_BR">
<context>
    <name>CaixaMensagem</name>
    <message>
        <source>Informação</source>
        <translation>Información</translation>
    </message>
    <message>
        <source>Confirmação</source>
        <translation>Confirmación</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Atenção</source>
        <translation>Atención</translation>
    </message>
</context>
<context>
    <name>Comum</name>
    <message>
        <source>Apagar</source>
        <translation>Borrar</translation>
    </message>
    <message>
        <source>Espaço</source>
        <translation>Espacio</translation>
    </message>
    <message>
        <source>Limpar</source>
        <translation>Limpiar</translation>
    </message>
</context>
<context>
    <name>Mensagem</name>
    <message>
        <source>Erro sem descrição.</source>
        <translation>Error sin descripción.</translation>
    </message>
</context>
<context>
    <name>Textos</name>
    <message>
        <source>F1 - Menu Fiscal</source>
        <translation>F1 - Menú Fiscal</translation>
    </message>
</context>
<context>
    <name>TfrmPesquisa</name>
    <message>
        <source>Digite para filtrar</source>
        <translation>Escriba para filtrar</translation>
    </message>
    <message>
        <source>Filtro</source>
        <translation>Filtro</translation>
    </message>
    <message>
        <source>Registros</source>
        <translation>Registros</translation>
    </message>
    <message>
        <source>Nenhum registro encontrado.</source>
        <translation>No se encontraron registros.</translation>
    </message>
    <message>
        <source>Confirmar</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>TfrmTecladoAlfa</name>
    <message>
        <source>Texto digitado</source>
        <translation>Texto ingresado</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Confirmar</source>
        <translation>Confirmar</translation>
    </message>
</context>
<context>
    <name>TfrmTecladoGenerico</name>
    <message>
        <source>Pesquisar comanda / consumidor</source>
        <translation>Buscar comanda / consumidor</translation>
    </message>
    <message>
        <source>Ponto</source>
        <translation>Punto</translation>
    </message>
    <message>
        <source>Vírgula</source>
        <translation>Coma</translation>
    </message>
    <message>
        <source>Corrigir</source>
        <translation>Corregir</translation>
    </message>
    <message>
        <source>Confirmar</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Teclado alfanumérico</source>
        <translation>Teclado alfanumérico</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Valor digitado</source>
        <translation>Valor ingresado</translation>
    </message>
    <message>
        <source>Valor inválido.</source>
        <translation>Valor no válido.</translation>
    </message>
    <message>
        <source>Sair</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Informe a comanda</source>
        <translation>Ingrese la comanda</translation>
    </message>
    <message>
        <source>Código NSU deve ser informado.</source>
        <translation>Debe ingresar el código NSU.</translation>
    </message>
    <message>
        <source>Número de telefone inválido.</source>
        <translation>Número de teléfono no válido.</translation>
    </message>
    <message>
        <source>Número de telefone inválido. Formato esperado: (XX) 9 XXXX-XXXX.</source>
        <translation>Número de teléfono no válido. Formato esperado: (XX) 9 XXXX-XXXX.</translation>
    </message>
    <message>
        <source>DDD inválido. Informe um código de área válido no Brasil.</source>
        <translation>Código de área (DDD) no válido. Ingrese un código de área válido de Brasil.</translation>
    </message>
    <message>
        <source>Código</source>
        <translation>Código</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Crachá</source>
        <translation>Credencial</translation>
    </message>
    <message>
        <source>Identidade</source>
        <translation>Documento de identidad</translation>
    </message>
    <message>
        <source>Nr. Comanda</source>
        <translation>N.º de comanda</translation>
    </message>
    <message>
        <source>Tipo</source>
        <translation>Tipo</translation>
    </message>
    <message>
        <source>Valor deve ser informado.</source>
        <translation>Debe ingresar un valor.</translation>
    </message>
    <message>
        <source>O cartão não respondeu. Aproxime o cartão do leitor novamente.</source>
        <translation>La tarjeta no respondió. Acerque la tarjeta al lector nuevamente.</translation>
    </message>
    <message>
        <source>Não há menu fiscal registrado.</source>
        <translation>No hay ningún menú fiscal registrado.</translation>
    </message>
    <message>
        <source>Não há teclado alfanumérico registrado.</source>
        <translation>No hay ningún teclado alfanumérico registrado.</translation>
    </message>
    <message>
        <source>Não há lista de pesquisa registrada.</source>
        <translation>No hay ninguna lista de búsqueda registrada.</translation>
    </message>
</context>
</TS>
