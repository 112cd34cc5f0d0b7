# The version a build tells (--version, the package, the manual page): the file version, then
# the commit its sources are of, 1.0.0.1+git20261221093600.1d21fd7c3a4b: the commit's time, in
# UTC, which rises with each commit on main, so that Debian orders the packages as they were
# made, then the start of the commit's hash, which names it. In a git checkout it is read from
# git; in a source tarball made by `git archive`, from app/source-revision, which git fills in
# there (export-subst). A copy of the sources with neither tells the file version alone, which
# Debian orders before that of any commit.
function(rpo_source_version source_dir file_version result)
    set(revision "")
    execute_process(COMMAND git -C "${source_dir}" rev-parse --show-toplevel
        OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    file(REAL_PATH "${source_dir}" source_dir)
    # Sources that lie inside another checkout are not of its commits.
    if(NOT failed AND top STREQUAL source_dir)
        execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct%x20%H
            OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        execute_process(COMMAND git -C "${source_dir}" rev-parse --absolute-git-dir
            OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
        # A new commit or checkout configures the build again.
        if(EXISTS "${git_dir}/logs/HEAD")
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
        endif()
    elseif(EXISTS "${source_dir}/app/source-revision")
        file(STRINGS "${source_dir}/app/source-revision" revision LIMIT_COUNT 1)
    endif()
    if(NOT revision MATCHES "^([0-9]+) ([0-9a-f]+)$")
        set(${result} "${file_version}" PARENT_SCOPE)
        return()
    endif()
    set(hash "${CMAKE_MATCH_2}")
    # string(TIMESTAMP) tells the time SOURCE_DATE_EPOCH holds.
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${CMAKE_MATCH_1}")
    string(TIMESTAMP time "%Y%m%d%H%M%S" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    string(SUBSTRING "${hash}" 0 12 hash)
    set(${result} "${file_version}+git${time}.${hash}" PARENT_SCOPE)
endfunction()
