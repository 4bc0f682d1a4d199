# Read by cpack when it runs. For a package of another architecture dpkg-shlibdeps must look up
# the libraries of that architecture (and use its objdump), which it does when told the host.
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
endif()
