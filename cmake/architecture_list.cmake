# architecture_list(<name> <out>): the text of docs/architecture.md between the markers
# "<!-- name -->" and "<!-- /name -->", for the checks that hold the code to the notes.
function(architecture_list name out)
    file(READ ${SOURCE_DIR}/docs/architecture.md doc)
    string(REGEX MATCH "<!-- ${name} -->(.*)<!-- /${name} -->" section "${doc}")
    if(NOT section)
        message(FATAL_ERROR "docs/architecture.md has no ${name} list")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
