#pragma once
// A station parameter file for the tests: the eleven fields the keypad reads,
// at the defaults of a station without one unless given.

#include <map>
#include <string>

// Keys: "FIELD" sets a value of the field's own type (INCOR1..6 integers,
// UTILIZAIMPFIS "true"/"false", the rest texts), "-FIELD" leaves the field
// out, "FIELD:string" writes it as a text field.
void gravaParametrosTeste(const std::string& caminho,
                          const std::map<std::string, std::string>& dados = {});
