# Installation data of the kesta utilities (message catalogue, capability
# file, dictionary database), unless the user names another folder.
: "${KESTA:=/usr/share/kesta}"
export KESTA
