# cmake -Dseeds=<seed folder> -Dwork=<work folder> -P PrepareCorpus.cmake
# A fresh working corpus from the seeds, and an empty folder for crash inputs.
file(REMOVE_RECURSE ${work}/corpus ${work}/artifacts)
file(COPY ${seeds}/ DESTINATION ${work}/corpus)
file(MAKE_DIRECTORY ${work}/artifacts)
