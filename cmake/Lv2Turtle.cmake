# Run after JUCE's juce_lv2_helper has written the LV2 bundle's Turtle files:
#   cmake -DBUNDLE=<path to Tambrel.lv2> -P Lv2Turtle.cmake
#
# JUCE 7.0.5 writes metadata that LV2 hosts load but that the LV2 schema rejects (lv2_validate):
#   - the plug-in uses doap:maintainer and doap:release without being typed a doap:Project;
#   - with no company website or e-mail it writes empty foaf:homepage and foaf:mbox links, which
#     hosts then show as the path of dsp.ttl;
#   - the UI lists ui:noUserResize (a feature) as extension data and opts:interface (extension
#     data) as a feature;
#   - the presets store the program index under a state property that is defined nowhere.
# This script mends exactly those lines; it stops the build if JUCE's output changes shape, so
# that a changed generator is looked at rather than silently left half-mended.

if(NOT BUNDLE OR NOT IS_DIRECTORY "${BUNDLE}")
    message(FATAL_ERROR "Lv2Turtle.cmake: BUNDLE must name the LV2 bundle directory")
endif()

function(mend file before after)
    file(READ "${BUNDLE}/${file}" text)
    string(FIND "${text}" "${after}" already)
    if(NOT after STREQUAL "" AND already GREATER_EQUAL 0)
        return()
    endif()
    string(FIND "${text}" "${before}" found)
    if(found LESS 0)
        message(FATAL_ERROR "Lv2Turtle.cmake: ${file} no longer contains the expected text:\n${before}")
    endif()
    string(REPLACE "${before}" "${after}" text "${text}")
    file(WRITE "${BUNDLE}/${file}" "${text}")
endfunction()

function(drop_if_present file line)
    file(READ "${BUNDLE}/${file}" text)
    string(REPLACE "${line}" "" text "${text}")
    file(WRITE "${BUNDLE}/${file}" "${text}")
endfunction()

mend(dsp.ttl "\ta lv2:InstrumentPlugin ;\n" "\ta lv2:InstrumentPlugin , doap:Project ;\n")
drop_if_present(dsp.ttl "\t\tfoaf:homepage <> ;\n")
drop_if_present(dsp.ttl "\t\tfoaf:mbox <> ;\n")

mend(ui.ttl "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;" "\t\topts:interface ,\n\t\tui:resize ;")
mend(ui.ttl "\tlv2:optionalFeature\n\t\tui:resize ,\n\t\topts:interface ,\n\t\topts:options ;"
            "\tlv2:optionalFeature\n\t\tui:resize ,\n\t\tui:noUserResize ,\n\t\topts:options ;")

file(READ "${BUNDLE}/manifest.ttl" manifest)
string(FIND "${manifest}" "rdfs:label \"Program\"" defined)
if(defined LESS 0)
    file(APPEND "${BUNDLE}/manifest.ttl"
        "\n<urn:halvorn:tambrel:Program>\n"
        "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
        "\trdfs:label \"Program\" ;\n"
        "\trdfs:comment \"Index of the factory set that a preset selects.\" ;\n"
        "\trdfs:range xsd:int .\n")
endif()
