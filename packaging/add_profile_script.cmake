# Run by CPack on the staged package, where DESTDIR names the package root:
# adds /etc/profile.d/kesta.sh.
get_filename_component(here "${CMAKE_CURRENT_LIST_FILE}" DIRECTORY)
if(NOT DEFINED ENV{DESTDIR})
  message(FATAL_ERROR "add_profile_script.cmake runs inside CPack only")
endif()
file(INSTALL "${here}/kesta.sh" DESTINATION /etc/profile.d
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
